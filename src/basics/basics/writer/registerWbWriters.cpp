/*
 * Passes the concrete writer classes to registerWbWriter one at a time, in a fixed sequence.
 */
#include "basics/writer/registerWbWriters.h"

#include "basics/writer/WbWriterAvsASCII.h"
#include "basics/writer/WbWriterAvsBinary.h"
#include "basics/writer/WbWriterSunflow.h"
#include "basics/writer/WbWriterTecPlotASCII.h"
#include "basics/writer/WbWriterVtkASCII.h"
#include "basics/writer/WbWriterVtkBinary.h"
#include "basics/writer/WbWriterVtkXmlASCII.h"
#include "basics/writer/WbWriterVtkXmlBinary.h"
#include "basics/writer/WbWriterX3D.h"

void registerWbWriters()
{
    // Each type is named explicitly, so a new writer needs both its include and a line here.
    // Moving a line changes the order in which writers are listed.
    registerWbWriter<WbWriterAvsASCII>();
    registerWbWriter<WbWriterAvsBinary>();
    registerWbWriter<WbWriterSunflow>();
    registerWbWriter<WbWriterTecPlotASCII>();
    registerWbWriter<WbWriterVtkASCII>();
    registerWbWriter<WbWriterVtkBinary>();
    registerWbWriter<WbWriterVtkXmlASCII>();
    registerWbWriter<WbWriterVtkXmlBinary>();
    registerWbWriter<WbWriterX3D>();
}
