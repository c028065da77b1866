#pragma once

// The texts of the window's commands and menus in the operator's language,
// with their access keys; a toolbar button's hint is its command's text.

#include "app/window/CommandKeys.h"

class QMenu;
class QMenuBar;

void SetCommandTexts(const TCommandActions &Commands, QMenuBar &MenuBar, QMenu &FileMenu, QMenu &ServiceMenu);

// The polling button's hint: what pressing it does now.
QString PollingHint(bool Polling);
