// The watch dialog: its fields checked before it closes.
#include "ui/track/watch_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include "ui/app.h"
#include "ui/widgets/form_fonts.h"
#include "ui_watch_dialog.h"

namespace {

// The largest settle time Button3Click accepts: 3,600,000 ms is one hour.
constexpr int kMaxSettleMs = 3'600'000;

}  // namespace

WatchDialog::WatchDialog(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::WatchDialog>())
{
    m_ui->setupUi(this);
    setFont(FormFont());
    Label1 = m_ui->Label1;
    Edit1 = m_ui->Edit1;
    Button1 = m_ui->Button1;
    Label2 = m_ui->Label2;
    Edit2 = m_ui->Edit2;
    Button2 = m_ui->Button2;
    Label3 = m_ui->Label3;
    Edit3 = m_ui->Edit3;
    Button3 = m_ui->Button3;
    Button4 = m_ui->Button4;
    BindEvents();
}

WatchDialog::~WatchDialog() = default;

void WatchDialog::BindEvents()
{
    connect(Button1, &QPushButton::clicked, this, &WatchDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &WatchDialog::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &WatchDialog::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
}

void WatchDialog::Fill(const quarnel::WorkspaceWatch& watch, const QString& defaultFolder)
{
    // Kept so that Chosen can fall back on it when the folder field is left blank.
    m_defaultFolder = defaultFolder;
    Edit1->setText(QString::fromStdString(watch.file));
    Edit2->setText(watch.folder.empty() ? defaultFolder : QString::fromStdString(watch.folder));
    Edit3->setText(QString::number(watch.settleMs));
}

// Both paths are trimmed, made absolute against the current directory and cleaned. A blank folder
// field falls back to the folder given to Fill. toInt yields 0 for text that is not a number,
// which Button3Click refuses before accepting.
quarnel::WorkspaceWatch WatchDialog::Chosen() const
{
    quarnel::WorkspaceWatch watch;
    watch.file = QDir::cleanPath(QFileInfo(Edit1->text().trimmed()).absoluteFilePath()).toStdString();
    const QString folder = Edit2->text().trimmed().isEmpty() ? m_defaultFolder : Edit2->text().trimmed();
    watch.folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()).toStdString();
    watch.settleMs = Edit3->text().trimmed().toInt();
    return watch;
}

void WatchDialog::Button1Click()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("監視するﾌｧｲﾙ"), Edit1->text());
    if (!file.isEmpty()) Edit1->setText(QDir::toNativeSeparators(file));
}

void WatchDialog::Button2Click()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("保存先ﾌｫﾙﾀﾞ"), Edit2->text());
    if (!folder.isEmpty()) Edit2->setText(QDir::toNativeSeparators(folder));
}

// Checks the fields in order and focuses the first one refused. A folder that does not exist yet
// is allowed; only an existing path that is not a folder is refused. The settle time must parse
// and lie in 1..kMaxSettleMs, so "0" and "abc" are both refused.
void WatchDialog::Button3Click()
{
    const QString file = Edit1->text().trimmed();
    if (file.isEmpty()) {
        Application->MessageBox(QStringLiteral("監視するﾌｧｲﾙを指定してください。"));
        Edit1->setFocus();
        return;
    }
    if (QFileInfo(file).isDir()) {
        Application->MessageBox(QStringLiteral("%1 はﾌｫﾙﾀﾞです。監視するﾌｧｲﾙを指定してください。").arg(file));
        Edit1->setFocus();
        return;
    }
    const QString folder = Edit2->text().trimmed();
    if (!folder.isEmpty() && QFileInfo(folder).exists() && !QFileInfo(folder).isDir()) {
        Application->MessageBox(QStringLiteral("%1 はﾌｫﾙﾀﾞではありません。").arg(folder));
        Edit2->setFocus();
        return;
    }
    bool number = false;
    const int settle = Edit3->text().trimmed().toInt(&number);
    if (!number || settle < 1 || settle > kMaxSettleMs) {
        Application->MessageBox(
            QStringLiteral("待ち時間は1から%1までのﾐﾘ秒で指定してください。").arg(kMaxSettleMs));
        Edit3->setFocus();
        return;
    }
    accept();
}
