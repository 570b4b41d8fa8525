#pragma once

class QModelIndex;
class QWidget;

// Where the user commits what a window's number fields show (OK, Apply, a
// run's start): true when every number field within root takes its text as a
// number. Otherwise the first one holding a group separator, which its
// field keeps as typed (NumberFields), is brought before the user with the
// focus and refused in a critical box titled "Error" that names it
// ("Invalid <field> value: ..."), and the caller takes nothing.
bool numberFieldsAccepted(QWidget *root);

// Where a table cell's editor hands its text to the cell (a delegate's
// setModelData): true when the editor, a number field, holds a text with a
// group separator, which is no number of it. The caller then leaves the cell
// as it was, and once the editor has closed a critical box titled "Error"
// refuses the text, named by the cell's column ("Invalid <column> value:
// ..."), so that the text is neither taken for another number nor dropped
// without a word.
bool cellTextRefused(QWidget *editor, const QModelIndex &index);
