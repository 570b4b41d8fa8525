/*
 * Builds a dialog with a text field and a colour button, and reads both back through text() and
 * namedColor(). The button's caption is the only store of the colour: getColor starts from it and
 * writes the new choice into it. The getters work however the dialog was closed, so the caller has
 * to check the dialog's result.
 */
#include "ColorTextEdit.h"

#include "ColorUtility.h"
#include "DialogHooks.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int SwatchSize = 20;
}

ColorTextEdit::ColorTextEdit(const QString &title, const QString &text, const QString &colorName,
                             QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);

    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    grid->addWidget(new QLabel(tr("Enter new text")), 0, 0);
    grid->addWidget(new QLabel(tr("Color")), 0, 1);
    m_textEdit = new QLineEdit(text);
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setMinimumWidth(250);
    grid->addWidget(m_textEdit, 1, 0);
    m_colorButton = ColorUtility::createColorButton(SwatchSize, QColor(colorName));
    m_colorButton->setObjectName(QStringLiteral("colorButton"));
    // The name as given, even when it is not the colour's own form.
    m_colorButton->setText(colorName);
    grid->addWidget(m_colorButton, 1, 1);
    connect(m_colorButton, &QToolButton::clicked, this, &ColorTextEdit::getColor);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Installing this layout on the dialog makes the dialog the parent of the widgets created
    // above without one.
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(18);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

QString ColorTextEdit::text() const
{
    return m_textEdit->text();
}

QString ColorTextEdit::namedColor() const
{
    return m_colorButton->text();
}

void ColorTextEdit::getColor()
{
    // An invalid result leaves both swatch and caption as they were, so namedColor() keeps its
    // earlier answer.
    const QColor color = Graphora::getColor(QColor(m_colorButton->text()), this, QString());
    if (!color.isValid())
        return;
    QPixmap swatch(SwatchSize, SwatchSize);
    swatch.fill(color);
    m_colorButton->setIcon(QIcon(swatch));
    m_colorButton->setText(color.name());
}
