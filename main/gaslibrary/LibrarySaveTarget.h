#pragma once

#include <QCoreApplication>
#include <QString>

class QWidget;

// Where Save writes a gas library read from a file. A legacy text library
// (a ".data" file) cannot hold what the library keeps (comments, pressure
// factors, sensitivity factors finer than 0.001), and the library form under
// its name would no longer read at all: its gases go to the library file of
// the same name beside it ("gases.data" gives "gases.json"), and the legacy
// file stays as it was.
class LibrarySaveTarget
{
    Q_DECLARE_TR_FUNCTIONS(LibrarySaveTarget)

public:
    explicit LibrarySaveTarget(const QString &libraryPath);

    // The file to write.
    QString path() const { return m_path; }
    // Whether the gases go beside the legacy file instead.
    bool movesOffLegacyFile() const { return m_path != m_libraryPath; }

    // Asks before the file beside a legacy library is replaced; false when
    // the user keeps it.
    bool mayWrite(QWidget *parent) const;

    // After the gases were written beside a legacy library: the preferences
    // name the new file when they named the legacy one, and the user is
    // told where the gases went.
    void announce(QWidget *parent) const;

private:
    // True when the preferences named the legacy file and now name the new one.
    bool pointPreferencesAtNewFile() const;

    QString m_libraryPath;
    QString m_path;
};
