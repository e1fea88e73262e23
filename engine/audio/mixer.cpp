// mixer: filled in next
