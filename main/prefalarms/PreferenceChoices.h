#pragma once

#include <QObject>
#include <QSet>
#include <QVariantMap>

#include <functional>

class Preferences;
class QWidget;

// The preference keys the user chose in the dialog: every key whose value an
// edit of a page changed, also when a later edit set it back, and every key
// of the pages restored to their defaults. They are the user's choice, to be
// written even where they hold what the window loaded; the keys the user did
// not touch are not among them.
class PreferenceChoices : public QObject
{
    Q_OBJECT

public:
    // readPages puts what the pages show into working; the controls under
    // pages are watched for the user's edits.
    PreferenceChoices(Preferences *working, std::function<void()> readPages, QWidget *pages);

    void defaultsRestored();
    // The keys chosen since the last call, the pages read once more.
    QStringList take();

private:
    void watch(QWidget *pages);
    void compare();

    Preferences *m_working;
    std::function<void()> m_readPages;
    // The keys as the pages showed them at the last look.
    QVariantMap m_shown;
    QSet<QString> m_chosen;
};
