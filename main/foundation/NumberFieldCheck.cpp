#include "NumberFieldCheck.h"

#include "NumberFields.h"
#include "Prompts.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QModelIndex>
#include <QPointer>
#include <QTimer>

namespace {

QString errorTitle()
{
    return QCoreApplication::translate("NumberFields", "Error");
}

// The view whose cell the editor edits: the editor lies in its viewport.
QAbstractItemView *viewOf(QWidget *editor)
{
    for (QWidget *widget = editor->parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            return view;
    }
    return nullptr;
}

} // namespace

bool numberFieldsAccepted(QWidget *root)
{
    QWidget *field = NumberFields::firstRefusedField(root);
    if (!field)
        return true;
    NumberFields::reveal(field);
    Prompts::messageBox(root, QMessageBox::Critical, errorTitle(),
                        NumberFields::refusalText(field));
    // The box took the focus and the selection with it: the text is ready to retype.
    NumberFields::reveal(field);
    return false;
}

bool cellTextRefused(QWidget *editor, const QModelIndex &index)
{
    if (!NumberFields::holdsRefusedText(editor))
        return false;
    const QString column
        = index.model()->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
    const QString text = NumberFields::refusalText(editor, column);
    // Told once the view has closed the editor: a box while it hands its
    // text over would take the focus from it, which hands the text over again.
    QPointer<QAbstractItemView> view = viewOf(editor);
    QTimer::singleShot(0, view ? static_cast<QObject *>(view) : qApp, [view, text] {
        Prompts::messageBox(view, QMessageBox::Critical, errorTitle(), text);
    });
    return true;
}
