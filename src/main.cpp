// Process entry: builds the host machine and hands it to start-up.
int main() { return 0; }
