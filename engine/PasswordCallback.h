#pragma once

#include <cstdint>

#include "vsk/vsk.h"

// The callback through which the engine asks the user for passwords (hand it to vsk_open_ex).
// Kind 1 asks for a document's password under text ("Internal errors!!" when text is null); any
// other kind for an item's, under its title ("new item" when the title is null or empty).
// Returns the typed password, or null when the user cancels or another request is still being
// answered; there is never more than one password dialog. Runs on the user-interface thread.
//
// The returned text stays valid until the next request, but the password in it is wiped as soon
// as the event loop runs again (the engine has used it by then) and at exit.
const char *VSKCALL PasswordCallback(const char *text, const char *title, int32_t kind);

// True while a request is being answered.
bool PasswordRequestBusy();

// Wipes the last password now.
void WipePasswordBuffer();
