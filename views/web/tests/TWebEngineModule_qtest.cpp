#include <QtTest>

#include <unistd.h>

#include "TWebEngineModule.h"

// The web engine ends the whole program when it is started as root with its sandbox on; the
// module is then not loaded, and the reason names the way to allow it.
class TWebEngineModuleTest : public QObject {
  Q_OBJECT

 private slots:
  void RootWithSandboxIsRefused() {
    if (::geteuid() != 0) QSKIP("only root meets the sandbox's refusal");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    TWebEngineModule::SetFolder(QStringLiteral(OLV_BIN_DIR));
    QVERIFY(TWebEngineModule::Factory() == nullptr);
    QVERIFY(!TWebEngineModule::Loaded());
    QVERIFY(TWebEngineModule::ErrorText().contains(QLatin1String("QTWEBENGINE_DISABLE_SANDBOX=1")));
  }
};

QTEST_MAIN(TWebEngineModuleTest)
#include "TWebEngineModule_qtest.moc"
