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
// above bottom where bottomExcluded is set, with at most that many decimals,
// as QDoubleValidator reads it. A negative zero is read as 0.
struct CellNumbers
{
    double bottom = -std::numeric_limits<double>::max();
    double top = std::numeric_limits<double>::max();
    int decimals = 1000;
    bool bottomExcluded = false;

    // Whether text, spaces around it aside, is such a number.
    bool takes(const QString &text) const;
    // What the cell keeps of a text it takes: the number without the spaces
    // around it, a negative zero as 0.
    static QString cellText(const QString &text);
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
// The refusal waits with the view until it is told: a window that takes
// what its tables hold tells it first (cellEditsAccepted), one that goes
// without taking it drops it (cellEditsDiscarded); otherwise the box comes
// once the event loop is back, over the view's window while that stands.
bool cellTextRefused(QWidget *editor, const QModelIndex &index, const CellNumbers &numbers = {},
                     Qt::Orientation namedBy = Qt::Horizontal);

// Where a window takes what its tables hold (OK, Save, Import, Apply): true
// when no cell of a table within root refuses its text. A cell's editor
// still open hands its text over first. A refusal is told at once, in the
// critical box of cellTextRefused parented to root while root still stands,
// and the caller takes nothing and keeps the window open.
bool cellEditsAccepted(QWidget *root);

// Where a window goes without taking what its tables hold (Cancel, its
// close, Escape): a cell's editor still open closes without handing its
// text over, and a refusal not yet told goes with it, without a box.
void cellEditsDiscarded(QWidget *root);
