#pragma once

class QWidget;

// Where the user commits what a window's number fields show (OK, Apply, a
// run's start): true when every number field within root takes its text as a
// number. Otherwise the first one holding a group separator, which its
// field keeps as typed (NumberFields), is brought before the user with the
// focus and refused in a critical box titled "Error" that names it
// ("Invalid <field> value: ..."), and the caller takes nothing.
bool numberFieldsAccepted(QWidget *root);
