// The memory of a closed model goes back to the system: a big model read at the start, then
// File > New with the real key, and the program holds about what it held before the model came.
// The program's allocator keeps freed pages for later use; without being told to give them
// back, the window would hold the closed model's hundreds of megabytes for ever.
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>
#include <string>

#include "tests/gui/AppSession.h"
#include "tests/gui/GridModel.h"
#include "tests/gui/XInput.h"

using namespace xinput;

namespace {

// The resident size of this process, in MiB.
long ResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string word;
    long kib = -1;
    while (status >> word)
        if (word == "VmRSS:") {
            status >> kib;
            break;
        }
    return kib / 1024;
}

}  // namespace

class InputMemoryTest : public QObject {
    Q_OBJECT
private slots:
    void aClosedModelsMemoryIsGivenBack() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString model = dir.filePath(QStringLiteral("grid.mqo"));
        QVERIFY(WriteGrid(model, 1000));  // two million triangles
        long before;
        {
            AppSession empty(QStringLiteral("English"));
            Settle(200);
        }
        before = ResidentMiB();

        AppSession p(QStringLiteral("English"), {QStringLiteral("Darudu"), model});
        QCOMPARE(p.scene->models.size(), size_t{1});
        p.frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.frame()));
        Settle(300);
        const long held = ResidentMiB() - before;
        qInfo("%ld MiB before the model, %ld MiB more with it", before, held);
        QVERIFY2(held > 100, "the model takes the memory the test is about");

        // File > New with Ctrl+N; a save question, should one come, answered No with its key.
        BoxKeys keys({QStringLiteral("alt+n")});
        Key(QStringLiteral("ctrl+n"));
        QTRY_VERIFY(p.scene->models.empty());
        QTRY_VERIFY(!QApplication::activeModalWidget());
        Settle(300);
        const long left = ResidentMiB() - before;
        qInfo("%ld MiB more than before once the model is closed", left);
        QVERIFY2(left < held / 4, "most of the closed model's memory is given back");
    }
};

int main(int argc, char** argv) { return RunWithPrivateSettings<InputMemoryTest>(argc, argv, true); }

#include "test_input_memory.moc"
