#pragma once

#include "GraphoraGlobal.h"

#include <QDoubleValidator>
#include <QString>
#include <QStringView>

class QAbstractButton;
class QLineEdit;
class QLocale;
class QWidget;

// Number fields take a number typed in the locale's form without a group
// separator (NumberText::fieldLocale). A text that holds the separator is no
// number to them, yet they keep it as typed: refusing the key instead would
// run the digits on both sides of it together into another number (a German
// "1.5" into 15, "1.000" into 1000 or, in a field that ends at 320, 100).
// Such a text is refused where the user commits what the field shows (OK,
// Apply, a run's start), in a box that names the field.
namespace NumberFields {

// Whether text, its prefix and suffix left aside, holds the group separator
// of locale; prefix and suffix may hold that character themselves.
GRAPHORA_EXPORT bool holdsGroupSeparator(QStringView text, const QLocale &locale,
                                         const QString &prefix = QString(),
                                         const QString &suffix = QString());

// Marks a line edit without a number validator whose text is nonetheless
// read as a number field's, so that the checks below see it.
GRAPHORA_EXPORT void markAsNumberField(QLineEdit *edit);

// Marks section as a part of its window that the user folds away and opens
// again with opener (a "More Options" arrow): a number field in it is within
// the user's reach while it is folded, so the checks below see it, and
// revealing such a field opens the section through opener.
GRAPHORA_EXPORT void markAsFoldable(QWidget *section, QAbstractButton *opener);

// Whether the widget is a number field (a spin box, a line edit with a
// number validator or marked above) whose text holds a group separator and
// so is no number of it.
GRAPHORA_EXPORT bool holdsRefusedText(const QWidget *field);

// The first enabled number field within root, root included, that holds
// such a text; null when none does. Fields on pages behind others (a tab, a
// stacked page, a tool-box item) and in sections the user folded away
// (markAsFoldable) count, since a page or a section left with such a text
// keeps it; fields their window has hidden because they do not apply (to
// the step's kind, the instrument, an option turned off) do not.
GRAPHORA_EXPORT QWidget *firstRefusedField(const QWidget *root);

// The field's name as the label beside or above it shows it, without its
// mnemonic, colon and line breaks; empty when it has no label.
GRAPHORA_EXPORT QString fieldName(const QWidget *field);

// The text that refuses what the field holds: "Invalid <name> value",
// what it holds and how a number is typed there.
GRAPHORA_EXPORT QString refusalText(const QWidget *field);
// The same for a field named otherwise than by a label beside it (a table
// cell's editor, named by its column's header): label stands for that
// label's text.
GRAPHORA_EXPORT QString refusalText(const QWidget *field, const QString &label);

// Brings the field before the user: the tab, stacked page or tool-box item
// holding it becomes the current one, a folded section holding it opens,
// and it takes the focus with its text selected.
GRAPHORA_EXPORT void reveal(QWidget *field);

// For the library's own dialogs: true when no number field within root
// holds such a text; otherwise the first is revealed and refused in a
// critical box (Graphora::critical) titled "Error".
GRAPHORA_EXPORT bool acceptable(QWidget *root);

} // namespace NumberFields

// The validator of a number field: a number in the locale of number fields
// (NumberText::fieldLocale of the default locale when made) within its range.
// A text holding the group separator is Intermediate, so the field keeps the
// key, and fixup leaves it alone.
class GRAPHORA_EXPORT FieldValidator : public QDoubleValidator
{
    Q_OBJECT

public:
    FieldValidator(double bottom, double top, int decimals, QObject *parent);
    explicit FieldValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
};
