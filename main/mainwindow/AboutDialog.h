#pragma once

#include <QDialog>

#include <memory>

struct AboutDialogForm;

// The about box: product, version and mode, build date, credits, the rights
// notice and links to the release notes and licence installed beside the
// program.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

private:
    std::unique_ptr<AboutDialogForm> m_ui;
};
