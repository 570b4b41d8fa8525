#pragma once

#include <QDialog>
#include <QString>

#include <memory>

struct CheckUpdateDialogForm;

// Tells whether the maker's download page offers a newer program. The check
// runs in the constructor, so the dialog opens with its result in place; the
// page is fetched by the system's "curl", at most 3 s.
class CheckUpdateDialog : public QDialog
{
    Q_OBJECT

public:
    static const char kDownloadPage[];

    explicit CheckUpdateDialog(QWidget *parent = nullptr,
                               const QString &pageAddress = QString::fromLatin1(kDownloadPage));
    ~CheckUpdateDialog() override;

private:
    void check();

    std::unique_ptr<CheckUpdateDialogForm> m_ui;
    QString m_pageAddress;
};
