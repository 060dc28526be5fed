#pragma once

// Routines of other engine topics that the network clients and the fetch routines call.
#include "engine/net/browsersettings.h"
#include "engine/net/hosts.h"
#include "engine/net/mimetypes.h"
#include "engine/net/pagedecode.h"
#include "engine/net/url.h"
#include "engine/platform/files.h"
#include "engine/platform/programfolder.h"
#include "engine/text/encoding.h"
#include "engine/text/filenames.h"
#include "engine/text/text.h"

#include <QString>
