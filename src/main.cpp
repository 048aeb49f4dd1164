// Entry of the monitoring plugin. Filled in by the plugin runtime.
int main() { return 0; }
