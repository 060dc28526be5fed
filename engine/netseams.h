#pragma once

// Routines of other engine topics that the network clients and the fetch routines call.
#include "engine/browsersettings.h"
#include "engine/encoding.h"
#include "engine/filehelpers.h"
#include "engine/mimetypes.h"
#include "engine/pagedecode.h"
#include "engine/programfolder.h"
#include "engine/text.h"
#include "engine/url.h"

#include <QString>
