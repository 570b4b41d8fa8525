/*
 * Turns the user's answer in a save dialog into a file name that is ready to write. The name is
 * completed from the filters first and checked against the disk afterwards, because the completed
 * name is the one that would be overwritten. An empty string at any stage means that nothing is to
 * be saved.
 */
#include "SaveFileName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString dialogText(const char *source)
{
    return QCoreApplication::translate("SaveFileName", source);
}

// The suffixes a filter offers: "png" of "PNG Images (*.png)", "jpg" and
// "jpeg" of "(*.jpg;*.jpeg)"; any is set by "*" or "*.*".
QStringList filterSuffixes(const QString &filter, bool *any)
{
    // A filter without parentheses, such as "*.png", is read as a pattern list as a whole.
    QString patterns = filter;
    // Searching from the end skips parentheses in the description: "Images (raw) (*.png)" still
    // yields "png".
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open)
        patterns = filter.mid(open + 1, close - open - 1);
    static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
    QStringList suffixes;
    for (const QString &pattern : patterns.split(separators, Qt::SkipEmptyParts)) {
        // The flag is only ever set here, so one variable can collect the answer over several
        // filters; the caller starts it as false.
        if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
            *any = true;
        else if (pattern.startsWith(QLatin1String("*.")))
            suffixes << pattern.mid(2);
    }
    return suffixes;
}

bool endsInOneOf(const QString &name, const QStringList &suffixes)
{
    for (const QString &suffix : suffixes) {
        // The dot is part of the comparison: "plot.PNG" ends in the suffix "png", but "mypng" does
        // not.
        if (name.endsWith(QLatin1Char('.') + suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

namespace Graphora {

QString withFilterSuffix(const QString &name, const QString &filters, const QString &selectedFilter)
{
    const QStringList all = filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    bool any = false;
    QStringList offered;
    for (const QString &filter : all)
        offered << filterSuffixes(filter, &any);
    // A dot in the name is not enough: with only "*.png" on offer, "run.1" goes on to become
    // "run.1.png".
    if (any || endsInOneOf(name, offered))
        return name;
    // With no filters at all, value(0) gives an empty string, which yields no suffix and leaves
    // the name as it is.
    const QString chosen = selectedFilter.isEmpty() ? all.value(0) : selectedFilter;
    const QStringList suffixes = filterSuffixes(chosen, &any);
    if (suffixes.isEmpty())
        return name;
    return name.endsWith(QLatin1Char('.')) ? name + suffixes.first()
                                           : name + QLatin1Char('.') + suffixes.first();
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QString &path,
                        const QString &filters, QString *selectedFilter, QWidget *boxParent,
                        const SaveFileDialog &dialog, const QuestionBox &question,
                        const CriticalMessage &message)
{
    // A local copy, because the caller may pass null while the completion below still needs the
    // chosen filter.
    QString chosenFilter = selectedFilter ? *selectedFilter : QString();
    const QString answer = dialog
        ? dialog(parent, caption, path, filters, &chosenFilter)
        : QFileDialog::getSaveFileName(parent, caption, path, filters, &chosenFilter,
                                       QFileDialog::DontConfirmOverwrite);
    if (selectedFilter)
        *selectedFilter = chosenFilter;
    if (answer.isEmpty())
        return QString();
    const QString target = withFilterSuffix(answer, filters, chosenFilter);
    // Both names are tested: if "out" is a folder, the completed "out.png" may not exist, and
    // testing that alone would miss that the user picked a folder.
    for (const QString &name : {answer, target}) {
        if (QFileInfo(name).isDir()) {
            const QString refusal
                = dialogText("%1 is a folder.\nNothing was saved: please choose a file name.");
            message(boxParent, caption, refusal.arg(QDir::toNativeSeparators(name)));
            return QString();
        }
    }
    // The question comes up only for an existing target, and any answer but Yes counts as a
    // refusal.
    const QString replace = dialogText("%1 already exists.\nDo you want to replace it?");
    if (QFileInfo::exists(target)
        && question(boxParent, caption, replace.arg(QFileInfo(target).fileName()),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
        return QString();
    return target;
}

} // namespace Graphora
