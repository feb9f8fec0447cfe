// A program of one layer's library, every object of it, and only the layers
// below it: it links only when the layer needs nothing from above.
int main() { return 0; }
