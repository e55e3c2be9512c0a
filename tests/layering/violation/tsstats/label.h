// An engine header that reaches the window toolkit.
#pragma once
#include <QString>
