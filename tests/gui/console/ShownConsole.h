#pragma once

// The console's main window on a test store, shown and active, in the language asked for, with
// what the presenter recorded while it opened forgotten.

#include "ConsoleTestSupport.h"
#include "UnitFichePrincipale.h"
#include "Variables.h"

#include <QtTest>

#include <memory>

inline std::unique_ptr<TFichePrincipale> OpenShownConsole(const TestStore& store, bool french,
                                                          RecordingPresenter& presenter)
{
    Variables::FrenchMode = french;
    auto window = std::make_unique<TFichePrincipale>(store.root());
    window->show();
    window->activateWindow();
    [&] { QVERIFY(QTest::qWaitForWindowActive(window.get())); }();
    presenter.clear();
    return window;
}
