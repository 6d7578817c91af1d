#include "DialogRecorder.h"
#include "FormProbe.h"
#include "SampleCatalogue.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// The last step of an installation fails: the new gunsight is in place, but the disk does not
// confirm its name (the folder's sync fails, made so by failing-folder-sync.cpp). The label
// then says no more than holds, and why.
class TestFolderSyncFails : public QObject
{
    Q_OBJECT
private slots:
    void labelSaysTheGunsightIsNotYetSafe();
};

void TestFolderSyncFails::labelSaysTheGunsightIsNotYetSafe()
{
    TestCatalogue catalogue;
    Sample::Fill(catalogue);
    const int folder =
        ::open(QFile::encodeName(catalogue.simFolder()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(folder >= 0);
    const bool syncFails = ::fsync(folder) != 0 && errno == EIO;
    ::close(folder);
    QVERIFY2(syncFails, "a folder's sync succeeds: failing-folder-sync is not loaded");

    DialogRecorder dialogs;
    auto* form = new Form1;
    form->Form_Load();
    PickSight(form, QStringLiteral("Luftwaffe"), QStringLiteral("Bf 109"), QStringLiteral("1939"));
    QTest::mouseClick(ControlOf<QPushButton>(form, "Command1"), Qt::LeftButton);

    QVERIFY(dialogs.requests().isEmpty());
    QFile installed(catalogue.gunsightTarget());
    QVERIFY(installed.open(QIODevice::ReadOnly));
    QCOMPARE(installed.readAll(), Sample::SightContent(QStringLiteral("Revi")));
    const auto* label = ControlOf<QLabel>(form, "Label2");
    QCOMPARE(label->text(), QStringLiteral("Revi Loaded, not yet safe on disk"));
    QCOMPARE(label->toolTip(), qt_error_string(EIO));
    QCOMPARE(catalogue.simFolderEntries(), QStringList{"gunsight.spt"});
    DeleteAllForms();
}

QTEST_MAIN(TestFolderSyncFails)
#include "tst_folder_sync_fails.moc"
