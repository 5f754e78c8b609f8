# Developer tools; the benchmark lives apart so the test build stays quick.
