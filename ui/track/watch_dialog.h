// The tracking window's 監視...: the live file another program rewrites, the
// folder its snapshots go to, and the settle time; 開始 is taken only when
// they make sense, each refusal told in the dialog's own words.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>

#include "core/workspace/workspace.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class WatchDialog;
}

class WatchDialog : public QDialog {
    Q_OBJECT

public:
    explicit WatchDialog(QWidget* parent = nullptr);
    ~WatchDialog() override;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // the live file
    QPushButton* Button1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;  // the snapshots' folder
    QPushButton* Button2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit3 = nullptr;      // the settle time in milliseconds
    QPushButton* Button3 = nullptr;  // 開始
    QPushButton* Button4 = nullptr;  // ｷｬﾝｾﾙ

    // Fills the fields from `watch`; an empty folder field follows the file
    // field, `defaultFolder` then standing in for it.
    void Fill(const quarnel::WorkspaceWatch& watch, const QString& defaultFolder);
    // What the user chose, once accepted.
    [[nodiscard]] quarnel::WorkspaceWatch Chosen() const;

    void Button1Click();
    void Button2Click();
    void Button3Click();

private:
    void BindEvents();

    std::unique_ptr<Ui::WatchDialog> m_ui;
    QString m_defaultFolder;
};
