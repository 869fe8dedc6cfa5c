/* Preloaded into the game process the process tests start: libraries stay
 * mapped until the process ends. At exit the window library closes its X
 * display, and Mesa unloads its driver with it, before the leak check runs;
 * the blocks the driver keeps for the life of the process are then reachable
 * from nowhere the check can see and are reported as the game's leaks. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
