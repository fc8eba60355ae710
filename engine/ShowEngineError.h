#pragma once

class TVSK_DllWrapper;

// Shows the engine's last failure text in an error box. False, and nothing shown, when the
// text is empty or there is no engine.
bool ShowEngineError(const TVSK_DllWrapper *dll);
