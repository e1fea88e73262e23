// Linked with the whole of one app library and what that library says it links: a symbol it
// uses but leaves to a library above it stops the build.
int main() { return 0; }
