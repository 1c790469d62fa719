// Resource-only test module; the code section only satisfies the linker.
int CommIntervalStringsModule() { return 0; }
