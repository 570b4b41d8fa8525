#include "NumberFieldCheck.h"

#include "NumberFields.h"
#include "Prompts.h"

#include <QCoreApplication>

bool numberFieldsAccepted(QWidget *root)
{
    QWidget *field = NumberFields::firstRefusedField(root);
    if (!field)
        return true;
    NumberFields::reveal(field);
    Prompts::messageBox(root, QMessageBox::Critical,
                        QCoreApplication::translate("NumberFields", "Error"),
                        NumberFields::refusalText(field));
    // The box took the focus and the selection with it: the text is ready to retype.
    NumberFields::reveal(field);
    return false;
}
