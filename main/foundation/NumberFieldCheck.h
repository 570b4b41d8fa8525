#pragma once

#include <QString>
#include <Qt>

#include <limits>

class QModelIndex;
class QWidget;

// Where the user commits what a window's number fields show (OK, Apply, a
// run's start): true when every number field within root takes its text as a
// number. Otherwise the first one holding a group separator, which its
// field keeps as typed (NumberFields), is brought before the user with the
// focus and refused in a critical box titled "Error" that names it
// ("Invalid <field> value: ..."), and the caller takes nothing.
bool numberFieldsAccepted(QWidget *root);

// The numbers a table cell takes: one typed in the locale's form of number
// fields (NumberText::fieldLocale, no group separator) within bottom and top,
// with at most that many decimals, as QDoubleValidator reads it.
struct CellNumbers
{
    double bottom = -std::numeric_limits<double>::max();
    double top = std::numeric_limits<double>::max();
    int decimals = 1000;

    // Whether text, spaces around it aside, is such a number.
    bool takes(const QString &text) const;
};

// Where a table cell's editor hands its text to the cell (a delegate's
// setModelData): true when the text is no number the cell takes. A spin box
// editor decides as the box does (its range); a line edit editor by numbers,
// its text taken when it is still the cell's own (nothing was typed). The
// caller then leaves the cell as it was, and once the editor has closed a
// critical box titled "Error" refuses the text, named by the header of the
// cell's column (namedBy Qt::Horizontal) or row ("Invalid <name> value:
// ..."), and says why: empty, no number, a group separator, out of range.
// So a text is neither taken for another number nor dropped without a word.
bool cellTextRefused(QWidget *editor, const QModelIndex &index, const CellNumbers &numbers = {},
                     Qt::Orientation namedBy = Qt::Horizontal);
