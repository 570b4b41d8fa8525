#pragma once

// For tests that link the preferences dialog (prefalarms).

#include "foundation/RegistryManager.h"
#include "prefalarms/PreferencesDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QString>

#include <functional>

// What the user changes in the preferences dialog before OK.
using PreferencesEdit = std::function<void(PreferencesDialog &)>;
Q_DECLARE_METATYPE(PreferencesEdit)

template<typename T> T *preferencesControl(const PreferencesDialog &dialog, const char *name)
{
    T *found = dialog.findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("the preferences dialog has no %s", name);
    return found;
}

// The preferences dialog over the registry's live preferences, edited, then
// OK as the user clicks it.
inline void acceptPreferences(RegistryManager &registry, const PreferencesEdit &edit = {})
{
    PreferencesDialog dialog(&registry);
    if (edit)
        edit(dialog);
    preferencesControl<QDialogButtonBox>(dialog, "buttonBox")
        ->button(QDialogButtonBox::Ok)
        ->click();
}

// OK signals every group, changed or not: left as it opened, with another
// setting of the Plots page changed (the line width), or with a setting of
// another page changed (the General page's filament warning).
inline QList<std::pair<QString, PreferencesEdit>> unrelatedPreferencesOks()
{
    const PreferencesEdit lineWidth = [](PreferencesDialog &dialog) {
        auto *width = preferencesControl<QSpinBox>(dialog, "chartLineWidthSpinBox");
        width->setValue(width->value() + 1);
    };
    const PreferencesEdit otherPage = [](PreferencesDialog &dialog) {
        auto *warning = preferencesControl<QCheckBox>(dialog, "showFilamentWarningCheckBox");
        warning->setChecked(!warning->isChecked());
    };
    return {{QStringLiteral("OK with nothing changed"), PreferencesEdit()},
            {QStringLiteral("OK with the line width changed"), lineWidth},
            {QStringLiteral("OK with another page changed"), otherPage}};
}
