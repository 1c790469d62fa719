// The exporter as a Windows service: the service control manager starts
// "pwtexport.exe service run OPTIONS", which is only glue around RunExporter.
#pragma once

enum { kServiceStopWaitMs = 2000 };

// pwtexport service install|uninstall|run ...: argv[0] is "service".
int ServiceCommand(int argc, char** argv);
