#include "PreferenceChoices.h"

#include "foundation/ChangedKeys.h"
#include "foundation/Preferences.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

PreferenceChoices::PreferenceChoices(Preferences *working, std::function<void()> readPages,
                                     QWidget *pages)
    : QObject(pages)
    , m_working(working)
    , m_readPages(std::move(readPages))
{
    // What the pages show of a value (a number in a text field) may differ
    // from the value loaded: only what the user does counts.
    m_readPages();
    m_shown = m_working->storedForm();
    watch(pages);
}

// The signals of the user's edits, each after the page's own reaction to it
// (a colour chosen through its button, boxes that follow another).
void PreferenceChoices::watch(QWidget *pages)
{
    const auto edited = [this] { compare(); };
    for (auto *button : pages->findChildren<QAbstractButton *>())
        connect(button, &QAbstractButton::clicked, this, edited);
    for (auto *group : pages->findChildren<QGroupBox *>())
        connect(group, &QGroupBox::clicked, this, edited);
    for (auto *edit : pages->findChildren<QLineEdit *>())
        connect(edit, &QLineEdit::textEdited, this, edited);
    for (auto *combo : pages->findChildren<QComboBox *>())
        connect(combo, &QComboBox::activated, this, edited);
    for (auto *spin : pages->findChildren<QSpinBox *>())
        connect(spin, &QSpinBox::valueChanged, this, edited);
    for (auto *spin : pages->findChildren<QDoubleSpinBox *>())
        connect(spin, &QDoubleSpinBox::valueChanged, this, edited);
}

void PreferenceChoices::compare()
{
    m_readPages();
    const QVariantMap shown = m_working->storedForm();
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        const auto before = m_shown.constFind(it.key());
        if (before == m_shown.cend() || !ChangedKeys::sameValue(it.value(), before.value()))
            m_chosen.insert(it.key());
    }
    m_shown = shown;
}

void PreferenceChoices::defaultsRestored()
{
    compare();
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it)
        m_chosen.insert(it.key());
}

QStringList PreferenceChoices::take()
{
    compare();
    const QStringList keys(m_chosen.cbegin(), m_chosen.cend());
    m_chosen.clear();
    return keys;
}
