/*
 * Runs the layer check on small source trees and the manifest reader on hand-written files, both
 * in temporary folders. Each data row copies one tree that keeps the rules, changes a few entries
 * and names the violations expected. The strings of a row become files on disk and a manifest
 * filled in memory, so these rows do not go through read(). The violations found are then
 * shortened to strings and compared, in order, with the expected list.
 */
#include "LayerCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A small suite below root: plot (its own include root), main/low and
// main/high, each with a library; targets are "name | folder | links |
// sources", optionally followed by "| links handed to the dependents", files
// "path: include, include" with one #include per line.
struct Tree
{
    // The rows change entries by position (1 is lowlib, 2 lowextra, 3 highlib), so a new entry in
    // baseTree() belongs at the end.
    QStringList targets;
    // Also changed by position: 3 is Low.cpp, 6 High.h and 7 High.cpp.
    QStringList files;
};

// The "folder outside the order" row depends on main/stray being absent here.
const QStringList layers {"plot", "main/low", "main/high"};

// highlib links lowlib, which links graphora, so High.cpp may include Curve.h without a direct
// link. lowextra has no links and nothing links it, which lets rows give it a link upward without
// closing a circle.
Tree baseTree()
{
    return {{"graphora | plot | | plot/Curve.h plot/Curve.cpp",
             "lowlib | main/low | graphora | main/low/Low.h main/low/Low.cpp",
             "lowextra | main/low | | main/low/Extra.h main/low/Extra.cpp",
             "highlib | main/high | lowlib | main/high/High.h main/high/High.cpp"},
            {"plot/Curve.h:", "plot/Curve.cpp: Curve.h", "main/low/Low.h: Curve.h",
             "main/low/Low.cpp: Low.h, low/Low.h, ui_LowForm.h",
             "main/low/Extra.h:", "main/low/Extra.cpp: Extra.h", "main/high/High.h: low/Low.h",
             "main/high/High.cpp: High.h, Curve.h"}};
}

// A target needs at least its first four fields, because they are read without a check of the
// size; a blank field stands for an empty list.
LayerManifest writeTree(const QString &root, const Tree &tree)
{
    LayerManifest manifest;
    manifest.sourceRoot = root;
    manifest.layers = layers;
    for (const QString &spec : tree.targets) {
        const QStringList fields = spec.split(QLatin1Char('|'));
        LayerTarget target {fields.at(0).trimmed(), fields.at(1).trimmed(), {}, {}, {}};
        // Skipping empty parts turns a blank field into no links instead of links with empty
        // names. Blanks separate the links, so a generator expression in a row must contain none.
        target.links = fields.at(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() > 4)
            target.interfaceLinks = fields.at(4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &source : fields.at(3).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            target.sources.append(root + QLatin1Char('/') + source);
        manifest.targets.append(target);
    }
    for (const QString &spec : tree.files) {
        // What follows the colon may be empty, as in "plot/Curve.h:", which creates an empty file.
        const int colon = spec.indexOf(QLatin1Char(':'));
        const QString path = root + QLatin1Char('/') + spec.left(colon);
        // The file cannot be opened for writing until its folder exists; mkpath also succeeds when
        // the folder is already there.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        for (const QString &include :
             spec.mid(colon + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
            file.write("#include \"" + include.trimmed().toUtf8() + "\"\n");
    }
    return manifest;
}

// "kind path:line" per violation, with the path below root; a cycle with
// its circle of libraries, a shared source with its file and libraries.
QStringList describe(const QList<LayerViolation> &violations, const QString &root)
{
    // Indexed by the value of LayerViolation::Kind, so the names must keep the order and number of
    // the enumerators.
    static const char *kinds[] = {"unlisted",         "upward link",     "upward include",
                                  "unlinked include", "unreadable link", "link cycle",
                                  "shared source"};
    QStringList lines;
    for (const LayerViolation &violation : violations) {
        QString line = QString::fromLatin1(kinds[violation.kind]);
        // A violation without a file gets no position, so an upward link comes out as just "upward
        // link".
        if (!violation.file.isEmpty())
            line += QStringLiteral(" %1:%2")
                        .arg(QDir(root).relativeFilePath(violation.file))
                        .arg(violation.line);
        // Keeps what follows the first ": " of the text, which leaves the circle, such as "lowlib
        // -> highlib -> lowlib", without its introduction.
        if (violation.kind == LayerViolation::LinkCycle)
            line += QLatin1Char(' ') + violation.text.section(QLatin1String(": "), 1);
        if (violation.kind == LayerViolation::SharedSource)
            line += QLatin1Char(' ') + violation.text;
        lines.append(line);
    }
    return lines;
}

} // namespace

class tst_LayerCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with violations() by the _data suffix and runs that test once per row.
    void violations_data();
    void violations();
    void readsManifest();
    void refusesUnreadableManifest();
};

void tst_LayerCheck::violations_data()
{
    QTest::addColumn<QStringList>("targets");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");

    const Tree base = baseTree();
    // Shows that the unchanged tree yields nothing, so a violation in a later row comes from that
    // row's change.
    QTest::newRow("downward links and includes") << base.targets << base.files << QStringList();

    Tree tree = base;
    // high/High.h is the second include and each include takes one line, hence position 2 in the
    // expected string.
    tree.files[3] = "main/low/Low.cpp: Low.h, high/High.h";
    QTest::newRow("planted upward include")
        << tree.targets << tree.files << QStringList {"upward include main/low/Low.cpp:2"};

    tree = base;
    // highlib already links lowlib, so this one link breaks two rules: it points upward and it
    // closes a circle.
    tree.targets[1] = "lowlib | main/low | graphora highlib | main/low/Low.h main/low/Low.cpp";
    QTest::newRow("upward link")
        << tree.targets << tree.files
        << QStringList {"upward link", "link cycle lowlib -> highlib -> lowlib"};

    tree = base;
    tree.targets[1] = "lowlib | main/low | graphora $<BUILD_INTERFACE:highlib> "
                      "| main/low/Low.h main/low/Low.cpp";
    QTest::newRow("upward link inside a generator expression")
        << tree.targets << tree.files
        << QStringList {"upward link", "link cycle lowlib -> highlib -> lowlib"};

    // target_link_libraries(lowextra INTERFACE highlib)
    tree = base;
    // highlib does not reach lowextra, so the upward link stands alone here, without a cycle.
    tree.targets[2] = "lowextra | main/low | | main/low/Extra.h main/low/Extra.cpp | highlib";
    QTest::newRow("upward link handed to the dependents only")
        << tree.targets << tree.files << QStringList {"upward link"};

    // PUBLIC, and PRIVATE to a static library: written in both lists.
    tree = base;
    tree.targets[2] = "lowextra | main/low | highlib | main/low/Extra.h main/low/Extra.cpp "
                      "| $<LINK_ONLY:highlib>";
    QTest::newRow("upward link written in both lists, reported once")
        << tree.targets << tree.files << QStringList {"upward link"};

    // What Qt hands on of a static library's resources: the object library,
    // and under its conditions that library's objects.
    tree = base;
    // Adds a fifth field, the links handed on. lowres is no target of the manifest, and naming it
    // gives no violation.
    tree.targets[1] += " | lowres $<$<AND:$<BOOL:TRUE>,$<NOT:$<BOOL:FALSE>>>"
                       ":$<TARGET_OBJECTS:$<TARGET_NAME:lowres>>>";
    QTest::newRow("objects of a library linked anyway")
        << tree.targets << tree.files << QStringList();

    tree = base;
    // highlib is named only through its objects, with no link beside it, so the expression is
    // refused as unreadable rather than counted as an upward link.
    tree.targets[2] = "lowextra | main/low | | main/low/Extra.h main/low/Extra.cpp "
                      "| $<$<BOOL:TRUE>:$<TARGET_OBJECTS:$<TARGET_NAME:highlib>>>";
    QTest::newRow("objects of a library not linked otherwise")
        << tree.targets << tree.files << QStringList {"unreadable link"};

    tree = base;
    // The sources are the last field of the base strings, so appending to the string adds a
    // source.
    tree.targets[1] += " main/low/Search.cpp";
    tree.targets[3] += " main/low/Search.cpp";
    tree.files.append("main/low/Search.cpp:");
    QTest::newRow("source compiled into two libraries")
        << tree.targets << tree.files
        << QStringList {"shared source main/low/Search.cpp is compiled into lowlib and highlib"};

    tree = base;
    tree.targets[2] = "lowextra | main/low | $<$<CONFIG:Debug>:lowlib> "
                      "| main/low/Extra.h main/low/Extra.cpp";
    QTest::newRow("generator expression the check cannot read")
        << tree.targets << tree.files << QStringList {"unreadable link"};

    tree = base;
    // Both libraries lie in main/low, so the layer order is kept and only the circle is reported.
    // One direction is wrapped in LINK_ONLY, which must still count as a link.
    tree.targets[1] = "lowlib | main/low | graphora lowextra | main/low/Low.h main/low/Low.cpp";
    tree.targets[2]
        = "lowextra | main/low | $<LINK_ONLY:lowlib> | main/low/Extra.h main/low/Extra.cpp";
    QTest::newRow("cycle inside one folder")
        << tree.targets << tree.files << QStringList {"link cycle lowlib -> lowextra -> lowlib"};

    tree = base;
    // Without its link to lowlib, highlib also loses graphora, which it reached through lowlib.
    // Low.h in High.h and Curve.h in High.cpp are both reported, while High.cpp's own High.h is
    // not.
    tree.targets[3] = "highlib | main/high | | main/high/High.h main/high/High.cpp";
    QTest::newRow("include without a link")
        << tree.targets << tree.files
        << QStringList {"unlinked include main/high/High.h:1",
                        "unlinked include main/high/High.cpp:2"};

    tree = base;
    tree.files[3] = "main/low/Low.cpp: Low.h, low/Extra.h";
    QTest::newRow("sibling library of the same folder, not linked")
        << tree.targets << tree.files << QStringList {"unlinked include main/low/Low.cpp:2"};

    tree = base;
    // Curve.h is included in two spellings, by name alone and from the source root, and both must
    // be accepted.
    tree.files[7] = "main/high/High.cpp: High.h, Curve.h, plot/Curve.h, low/Low.h";
    QTest::newRow("reached through the link of a link")
        << tree.targets << tree.files << QStringList();

    tree = base;
    tree.files[6] = "main/high/High.h: low/Low.h, <QString>, ui_HighForm.h, Missing.h";
    QTest::newRow("system, generated and unknown headers")
        << tree.targets << tree.files << QStringList();

    tree = base;
    // The link and the include of lowlib match each other, so the unlisted folder is the single
    // complaint.
    tree.targets.append("stray | main/stray | lowlib | main/stray/Stray.cpp");
    tree.files.append("main/stray/Stray.cpp: low/Low.h");
    QTest::newRow("folder outside the order")
        << tree.targets << tree.files << QStringList {"unlisted"};
}

void tst_LayerCheck::violations()
{
    QFETCH(QStringList, targets);
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // The sources are read from disk during the check, so the temporary folder must live until
    // violations() has returned.
    const LayerManifest manifest = writeTree(root.path(), {targets, files});
    QCOMPARE(describe(LayerCheck(manifest).violations(), root.path()), expected);
}

void tst_LayerCheck::readsManifest()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("layers.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("root\t/src\nlayer\tplot\nlayer\tmain/low\n"
               "target\tgraphora\tplot\nsource\tgraphora\t/src/plot/Curve.h\n"
               "target\tlowlib\tmain/low\nlink\tlowlib\tgraphora\nlink\tlowlib\tQt6::Core\n"
               "interface\tlowlib\tgraphora\ninterface\tlowlib\t$<LINK_ONLY:Qt6::Core>\n"
               "source\tlowlib\t/src/main/low/Low.cpp\n");
    // Closing writes out the buffered bytes before read() opens the same path.
    file.close();

    LayerManifest manifest;
    QString error;
    QVERIFY2(manifest.read(path, &error), qPrintable(error));
    QCOMPARE(manifest.sourceRoot, QString("/src"));
    QCOMPARE(manifest.layers, QStringList({"plot", "main/low"}));
    // A failed comparison leaves the test here, so at(1) below is not reached with a shorter list.
    QCOMPARE(manifest.targets.size(), 2);
    QCOMPARE(manifest.targets.at(1).folder, QString("main/low"));
    QCOMPARE(manifest.targets.at(1).links, QStringList({"graphora", "Qt6::Core"}));
    // The interface links stay apart from the target's own links and keep their generator
    // expression as written.
    QCOMPARE(manifest.targets.at(1).interfaceLinks,
             QStringList({"graphora", "$<LINK_ONLY:Qt6::Core>"}));
    QCOMPARE(manifest.targets.at(1).sources, QStringList {"/src/main/low/Low.cpp"});
}

// A manifest the check cannot read fails it instead of passing as empty.
void tst_LayerCheck::refusesUnreadableManifest()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("layers.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The second line links lowlib although no target record has introduced it, so a target must
    // come before its links.
    file.write("root\t/src\nlink\tlowlib\tgraphora\n");
    file.close();

    LayerManifest manifest;
    QString error;
    QVERIFY(!manifest.read(path, &error));
    // Just the end of the message is compared, as what precedes the line number depends on the
    // temporary folder.
    QVERIFY2(error.endsWith(":2: cannot read \"link\tlowlib\tgraphora\""), qPrintable(error));
    QVERIFY(!manifest.read(dir.filePath("absent.txt"), &error));
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_LayerCheck)
#include "tst_layercheck.moc"
