// The go-to dialog: reading the offset and refusing what is no offset of the files.
#include "ui/compare/goto_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "core/values/number_column.h"
#include "ui/app.h"
#include "ui/widgets/form_fonts.h"
#include "ui_goto_dialog.h"

// Blanks are trimmed and a leading 0x or 0X switches to base 16; for example " 0x1F " gives 31,
// while "0x", "-5" and "+5" all give none.
std::optional<std::uint64_t> ParseOffsetText(const QString& text)
{
    QString digits = text.trimmed();
    int base = 10;
    if (digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        digits = digits.mid(2);
        base = 16;
    }
    // toULongLong takes a sign and blanks; an offset has neither.
    if (digits.isEmpty()) return std::nullopt;
    // Each character must be an ASCII digit, or a to f in either case when the base is 16, because
    // isDigit on its own also passes the digits of other scripts.
    for (const QChar c : digits) {
        if (!(c.isDigit() && c.unicode() < 0x80) &&
            !(base == 16 && ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                             (c >= QLatin1Char('A') && c <= QLatin1Char('F')))))
            return std::nullopt;
    }
    // Values of up to 64 bits fit; toULongLong reports one that is too large, such as seventeen
    // hex digits, by leaving ok false.
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, base);
    if (!ok) return std::nullopt;
    return static_cast<std::uint64_t>(value);
}

GotoDialog::GotoDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::GotoDialog>())
{
    m_ui->setupUi(this);
    // The form's controls are copied into the public members so that callers can reach them.
    Label1 = m_ui->Label1;
    Edit1 = m_ui->Edit1;
    Button1 = m_ui->Button1;
    Button2 = m_ui->Button2;
    setFont(FormFont());
    Edit1->setFont(FixedPitchFont());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // OK goes through the overridden accept, so the field is checked before the dialog can close.
    connect(Button1, &QPushButton::clicked, this, &GotoDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &GotoDialog::reject);
}

GotoDialog::~GotoDialog() = default;

std::optional<std::uint64_t> GotoDialog::Execute(std::uint64_t size, std::uint64_t current)
{
    m_size = size;
    // Cleared on each run so that an offset from an earlier run is never returned.
    m_chosen.reset();
    Edit1->setText(QString::number(current));
    Edit1->selectAll();
    Edit1->setFocus();
    if (exec() != QDialog::Accepted) return std::nullopt;
    return m_chosen;
}

void GotoDialog::Refuse(const QString& why)
{
    // After the message the field's text is selected again, so the next keystrokes replace it.
    Application->MessageBox(why);
    Edit1->selectAll();
    Edit1->setFocus();
}

void GotoDialog::accept()
{
    const std::optional<std::uint64_t> offset = ParseOffsetText(Edit1->text());
    if (!offset) {
        Refuse(QStringLiteral("ｵﾌｾｯﾄは10進数か、0xに続く16進数で入力してください。"));
        return;
    }
    // Offsets run from 0 to size - 1, so for a size of 256 the message names 255 as the last; with
    // an empty file every offset is refused.
    if (*offset >= m_size) {
        std::string last;
        quarnel::AppendNumberColumn(last, m_size > 0 ? m_size - 1 : 0);
        Refuse(m_size == 0 ? QStringLiteral("ﾌｧｲﾙが空のため、移動できません。")
                           : QStringLiteral("ｵﾌｾｯﾄがﾌｧｲﾙの範囲外です (最後は %1)。")
                                 .arg(QString::fromLatin1(last).trimmed()));
        return;
    }
    // Set only here, which makes an accepted run the only one that returns an offset.
    m_chosen = offset;
    QDialog::accept();
}
