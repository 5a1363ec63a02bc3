int dorvaloPlaceholder;
