// The setup dialog drawn with GTK 3 over a SetupDialogModel.
//
// The controls sit where the resource puts them, in dialog units scaled by the desktop font the
// way the original platform scales them by the dialog font. The window is modal and runs its own
// loop until "Run!", "Quit", Escape or the close box ends it (the last two as "Quit").
//
// The model follows the controls while the dialog is up. The slider of the gamma bar moves only
// when it is dragged (or warped to a click, which is a drag too); GTK reports no separate release,
// so every drag step sets the position as the released thumb would.
//
// GTK is opened on the first call, without changing the process's locale: the console lines of
// the whole program print numbers with a '.'.
#pragma once

#include "app/setup_dialog_model.h"

// False, with nothing shown, when no display can be had: none is reachable, or the run was asked
// to be headless (SDL_VIDEODRIVER offscreen or dummy). Otherwise *result is the dialog's result.
bool ShowSetupDialog(SetupDialogModel* dialog, int* result);
