// a folder the order does not name
