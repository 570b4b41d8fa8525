#pragma once

#include "GraphoraGlobal.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QToolButton;

// A small dialog that edits one text and one colour together.
class GRAPHORA_EXPORT ColorTextEdit : public QDialog
{
    Q_OBJECT

public:
    ColorTextEdit(const QString &title, const QString &text, const QString &colorName,
                  QWidget *parent = nullptr);

    QString text() const;
    // The chosen colour as "#rrggbb", or the name given while none was chosen.
    QString namedColor() const;

private Q_SLOTS:
    void getColor();

private:
    QLineEdit *m_textEdit = nullptr;
    QToolButton *m_colorButton = nullptr;
};
