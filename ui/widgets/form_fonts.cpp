// The forms' fonts by the names the forms give them; the shell maps those
// names to fonts the system has (TApplication::Initialize).
#include "ui/widgets/form_fonts.h"

QFont FormFont()
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    return font;
}

QFont FixedPitchFont()
{
    QFont font(QStringLiteral("ＭＳ ゴシック"));
    font.setPixelSize(12);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}
