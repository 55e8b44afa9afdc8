// Linked with every object file of one library and what that library says it needs: the
// link itself is the test.
int main() {
    return 0;
}
