#pragma once

// The fixture of the tests that open every window of the catalogue as a user first
// meets it: the main window's settings of its own, the program's look, and the
// web windows without a browser.
#include "BrowserEngine.h"
#include "MainFormFixture.h"
#include "ProgramLook.h"
#include "WindowCatalogue.h"

#include <QTemporaryDir>

class CatalogueFixture : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        if (HasFatalFailure())
            return;
        ProgramLookInstall();
        // The web windows are laid out around the browser's place; no browser is started.
        BrowserEngineSetModuleFolders({FNoModule.path()});
    }
    void TearDown() override
    {
        // A test that stopped early still ends its main window inside its own folder.
        TestSupport::CatalogueEnd();
        BrowserEngineSetModuleFolders({});
        MainFormFixture::TearDown();
    }

    QTemporaryDir FNoModule;
};
