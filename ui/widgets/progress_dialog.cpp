// The progress dialog's behaviour: the figures in words, and asking to stop.
#include "ui/widgets/progress_dialog.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "ui/widgets/form_fonts.h"
#include "ui_progress_dialog.h"

namespace {

// Shown for a figure not known (yet).
const QString kUnknown = QStringLiteral("-");

}  // namespace

ProgressDialog::ProgressDialog(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::ProgressDialog>())
{
    m_ui->setupUi(this);
    // setupUi creates the controls, so it runs before they are copied into the public members that
    // callers reach by the form's names.
    Label1 = m_ui->Label1;
    ProgressBar1 = m_ui->ProgressBar1;
    Label2 = m_ui->Label2;
    Label6 = m_ui->Label6;
    Label3 = m_ui->Label3;
    Label7 = m_ui->Label7;
    Label4 = m_ui->Label4;
    Label8 = m_ui->Label8;
    Label5 = m_ui->Label5;
    Label9 = m_ui->Label9;
    Button1 = m_ui->Button1;
    setFont(FormFont());
    // A single fixed border with the system menu and the close box, which
    // asks to stop as the button does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Not modal in Qt's sense: the runner keeps input from the other windows
    // itself, so that the main window's close still reaches the program.
    setWindowModality(Qt::NonModal);
    BindEvents();
}

ProgressDialog::~ProgressDialog() = default;

void ProgressDialog::BindEvents()
{
    connect(Button1, &QPushButton::clicked, this, &ProgressDialog::Button1Click);
}

void ProgressDialog::SetTask(const ProgressTask& task)
{
    setWindowTitle(task.caption);
    // Once a stop has been asked, Label1 keeps its stopping text, so a later SetTask cannot hide
    // that the stop is pending.
    if (!m_stopAsked) Label1->setText(task.action);
    // Label5 names the figure that Label9 shows; both hide together when the task counts no lines.
    Label5->setVisible(task.countsLines);
    Label9->setVisible(task.countsLines);
}

void ProgressDialog::ShowFigures(const quarnel::ProgressTracker::Figures& figures)
{
    if (const std::optional<int> percent = figures.Percent()) {
        ProgressBar1->setRange(0, 100);
        ProgressBar1->setValue(*percent);
    } else {
        ProgressBar1->setRange(0, 0);  // busy: the platform's moving bar
    }
    QString done = ByteCountText(figures.done);
    // A total of zero counts as unknown, so only the done count shows, e.g. "512 B".
    if (figures.total > 0) done += QStringLiteral(" / ") + ByteCountText(figures.total);
    Label6->setText(done);
    // The speed is truncated to whole bytes before it is worded: 1536.7 per second gives "1.5
    // KiB/秒".
    Label7->setText(figures.speed
                        ? ByteCountText(static_cast<std::uint64_t>(*figures.speed)) + QStringLiteral("/秒")
                        : kUnknown);
    Label8->setText(figures.secondsLeft ? TimeLeftText(*figures.secondsLeft) : kUnknown);
    Label9->setText(LineCountText(figures.lines));
}

void ProgressDialog::Finish()
{
    // Set before hiding, so that reject from now on closes the dialog instead of asking to stop.
    m_finished = true;
    hide();
}

void ProgressDialog::Button1Click()
{
    AskToStop();
}

void ProgressDialog::reject()
{
    if (m_finished) {
        QDialog::reject();
        return;
    }
    AskToStop();
}

void ProgressDialog::AskToStop()
{
    // Repeated clicks, Escape or close-box presses after the first change nothing and emit
    // StopRequested only once.
    if (m_stopAsked) return;
    m_stopAsked = true;
    Label1->setText(QStringLiteral("中止しています..."));
    Button1->setEnabled(false);
    emit StopRequested();
}

QString ByteCountText(std::uint64_t bytes)
{
    static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // Divides by 1024 until the value is below 1024 or the last unit is reached. For example,
    // 1,572,864 bytes gives 1536, then 1.5 in MiB.
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    // Plain bytes show the exact integer, with no decimal.
    const QString number = unit == 0 ? QString::number(bytes) : QString::number(value, 'f', 1);
    return number + QLatin1Char(' ') + QLatin1String(kUnits[unit]);
}

QString TimeLeftText(double seconds)
{
    // Negative times count as zero, and ceil rounds up: 4.2 seconds gives 5.
    const auto whole = static_cast<std::uint64_t>(std::ceil(std::max(seconds, 0.0)));
    if (whole < 60) return QStringLiteral("約 %1 秒").arg(whole);
    // For example, 125 seconds gives 2 minutes and 5 seconds, shown as "05".
    if (whole < 3600)
        return QStringLiteral("約 %1 分 %2 秒").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
    // From an hour on, the seconds are dropped: 3725 seconds gives 1 hour, and 3725 / 60 % 60
    // gives 2 minutes.
    return QStringLiteral("約 %1 時間 %2 分").arg(whole / 3600).arg(whole / 60 % 60, 2, 10, QLatin1Char('0'));
}

QString LineCountText(std::uint64_t lines)
{
    // The locale is fixed, not the system's, so the separators do not follow the user's settings.
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(static_cast<qulonglong>(lines)) +
           QStringLiteral(" 行");
}
