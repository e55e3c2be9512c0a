// A batch-side header of app/ that includes the toolkit.
#pragma once
#include <QString>
