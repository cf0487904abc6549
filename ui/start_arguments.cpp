// The windowed program's command line: files for the path fields, the
// compare window, the help and its refusals, as text ready for the terminal.
#include "ui/start_arguments.h"

#include "ui/compare/goto_dialog.h"

#include <QByteArray>
#include <QFile>
#include <string_view>
#include <vector>

#include "ui/compare/goto_dialog.h"

namespace {

constexpr std::string_view kUsage =
    "usage: quarnel [FILE_A [FILE_B]]\n"
    "       quarnel --compare FILE_A FILE_B [--offset N]\n"
    "       quarnel WORKSPACE.quarnel\n"
    "\n"
    "Opens the main window with FILE_A and FILE_B in its path fields, as given.\n"
    "Nothing is searched until the search button is pressed. Files after the\n"
    "second are not opened; they are named on standard error.\n"
    "\n"
    "With --compare the compare window opens too, in front, on FILE_A and FILE_B\n"
    "side by side: the bytes that differ marked, a map of the whole files, the\n"
    "ranges where they differ, and F6 and Shift+F6 to the next and previous one.\n"
    "\n"
    "The tracking window, opened from the window menu, follows one value across\n"
    "snapshots of a file taken in order, each with its condition, and lists the\n"
    "offsets that may hold it. quarnel-cli runs the searches, the tracking\n"
    "(quarnel-cli track) and the difference ranges (quarnel-cli ranges) from\n"
    "scripts. A workspace file (.quarnel) given alone opens in the tracking\n"
    "window, with its snapshots checked, its conditions and its watching.\n"
    "\n"
    "  -h, --help   show this help and exit\n"
    "  --compare    open the compare window on FILE_A and FILE_B\n"
    "  --offset N   with --compare: start at offset N (decimal, or 0x and hexadecimal)\n"
    "  --           take every later argument as a file, even one starting with -\n"
    "\n"
    "Qt's own options, such as -platform NAME or -style NAME, are read by Qt.\n";

}  // namespace

// Arguments are read in one pass that keeps only the first unknown option and the first misused
// option. The checks run after the pass, so a help flag anywhere on the line still wins over them.
StartArguments ParseStartArguments(int argc, const char* const* argv)
{
    StartArguments arguments;
    bool help = false;
    bool optionsEnded = false;
    std::string unknownOption;
    std::string refusal;  // a known option used wrongly
    std::optional<std::string> offsetText;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Only the first "--" ends the options. A later "--" is taken as a path.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            help = true;
        } else if (!optionsEnded && arg == "--compare") {
            arguments.compare = true;
        } else if (!optionsEnded && (arg == "--offset" || arg.starts_with("--offset="))) {
            if (arg != "--offset") {
                // substr(9) drops the nine characters of "--offset=", so "--offset=0x20" leaves
                // "0x20".
                offsetText = std::string(arg.substr(9));
            } else if (i + 1 < argc) {
                // The next argument is taken as the number whatever it looks like. "--offset
                // --compare" takes "--compare" as the offset text, so --compare is not set.
                offsetText = argv[++i];
            } else if (refusal.empty()) {
                refusal = "--offset needs a number";
            }
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            if (unknownOption.empty()) unknownOption = arg;
        } else {
            paths.emplace_back(arg);
        }
    }

    // The help is asked for on purpose: it wins over a mistake beside it.
    if (help) {
        arguments.output = kUsage;
        arguments.exitStatus = 0;
        return arguments;
    }
    // The offset is parsed only when the line has no other mistake, so its messages never hide an
    // unknown option or an earlier misuse.
    if (unknownOption.empty() && refusal.empty()) {
        if (offsetText) {
            arguments.offset =
                ParseOffsetText(QString::fromLocal8Bit(QByteArray::fromStdString(*offsetText)));
            // A text that does not parse is told before a missing --compare, and the missing
            // --compare is told before too few files.
            if (!arguments.offset)
                refusal =
                    "--offset takes a number (decimal, or 0x and hexadecimal), not '" + *offsetText + "'";
            else if (!arguments.compare)
                refusal = "--offset goes with --compare";
        }
        if (refusal.empty() && arguments.compare && paths.size() < 2)
            refusal = "--compare needs FILE_A and FILE_B";
    }
    // When both kinds of mistake occur, the unknown option is told rather than the misuse. Compare
    // and offset are cleared, so a refused line carries neither, and paths and workspace are left
    // unset.
    if (!unknownOption.empty() || !refusal.empty()) {
        arguments.error =
            "quarnel: " + (unknownOption.empty() ? refusal : "unknown option: " + unknownOption) +
            "\nTry 'quarnel --help'.\n";
        arguments.exitStatus = 2;
        arguments.compare = false;
        arguments.offset.reset();
        return arguments;
    }
    // A single path ending in ".quarnel", in any letter case, becomes the workspace and fills no
    // path field. Beside --compare or another path it is an ordinary file.
    if (paths.size() == 1 && !arguments.compare) {
        const QString path = QFile::decodeName(QByteArray::fromStdString(paths[0]));
        if (path.endsWith(QStringLiteral(".quarnel"), Qt::CaseInsensitive)) {
            arguments.workspace = path;
            return arguments;
        }
    }
    // The first two paths go to the fields, and each later one is quoted in error. For "a b c d",
    // files holds a and b, and error reads "quarnel: only two files are compared; not opened: 'c'
    // 'd'". exitStatus is not set here.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (i < 2) {
            arguments.files << QFile::decodeName(QByteArray::fromStdString(paths[i]));
            continue;
        }
        if (i == 2) arguments.error = "quarnel: only two files are compared; not opened:";
        arguments.error += " '" + paths[i] + "'";
    }
    // The newline ends the line only when a warning was written, so error stays empty for two
    // files or fewer.
    if (!arguments.error.empty()) arguments.error += '\n';
    return arguments;
}
