// The help viewer that the main program starts for context help: a window
// on a compiled help collection, remote-controlled through standard input.
#include "HelpViewer.h"
#include "LocalCollection.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QHelpEngine>
#include <QStandardPaths>

#include <cstdio>

// Each step that can fail before the window opens prints one line to stderr and ends with status
// 1; otherwise the status is that of the event loop.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // QStandardPaths builds the cache folder from the application name, so the name has to be set
    // before CacheLocation is asked for below.
    QApplication::setApplicationName(QStringLiteral("vapomon-help"));
    QApplication::setStyle(QStringLiteral("fusion"));

    QCommandLineParser parser;
    // Lets -collectionFile with one dash be read as the long option instead of a row of one-letter
    // options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Shows the Vapomon documentation."));
    parser.addHelpOption();
    const QCommandLineOption collectionOption(QStringLiteral("collectionFile"),
                                              QStringLiteral("The help collection to show."),
                                              QStringLiteral("file"));
    const QCommandLineOption remoteOption(
        QStringLiteral("enableRemoteControl"),
        QStringLiteral("Obey commands read from standard input."));
    parser.addOption(collectionOption);
    parser.addOption(remoteOption);
    parser.process(application);

    const QString collection = parser.value(collectionOption);
    // A missing option gives an empty value, so both cases end here.
    if (collection.isEmpty() || !QFileInfo::exists(collection)) {
        std::fprintf(stderr, "vapomon-help: no help collection \"%s\"\n", qPrintable(collection));
        return 1;
    }
    LocalCollection local(collection,
                          QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    if (!local.prepare()) {
        std::fprintf(stderr, "vapomon-help: cannot read %s: %s\n", qPrintable(collection),
                     qPrintable(local.error()));
        return 1;
    }
    // prepare() has to come first, since it brings up to date the collection that the engine opens
    // here.
    QHelpEngine engine(local.filePath());
    if (!engine.setupData()) {
        std::fprintf(stderr, "vapomon-help: cannot read %s: %s\n", qPrintable(local.filePath()),
                     qPrintable(engine.error()));
        return 1;
    }

    // Declared after the engine it points to, so it is destroyed first.
    HelpViewer viewer(&engine);
    if (parser.isSet(remoteOption))
        viewer.enableRemoteControl();
    viewer.show();
    viewer.showHome();
    viewer.indexDocumentation(local.changed());
    return QApplication::exec();
}
