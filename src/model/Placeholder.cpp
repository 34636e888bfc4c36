// Filled by the data model.
