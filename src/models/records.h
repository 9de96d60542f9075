// Every record of the service, for code that needs all of them (serialiser
// instantiations, tests).
#pragma once

#include "models/application.h"
#include "models/blocks.h"
#include "models/catalog.h"
#include "models/enums.h"
#include "models/mybusinessentity.h"
#include "models/requests.h"
#include "models/runlevel.h"
#include "models/vetdocument.h"
#include "models/veskTime.h"
