// Stand-in for a program the demo install needs to have in place (the game's
// executable, and the suite's tools until they are built): it does nothing.
int main() { return 0; }
